// A transformation library for the tests, built in several variants:
//   TX_FORMS        number of forms; form i has id 100 + i and the text "<TX_NAME> form <i>"
//   TX_OVERLONG     form 0 fills the whole buffer without a NUL and reports a length far
//                   beyond it; form 1 reports 5 for the text "ab" followed by NULs
//   TX_FAIL_FORM    index of a form whose information cannot be read
//   TX_INCOMPLETE   TxLibTxFormExec is missing
//   TX_MARK         loading the library creates the file named by PELLANOR_TX_MARK

#include <cstdint>
#include <cstdio>
#include <cstring>

#define TX_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef TX_MARK
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

// Runs as the library is loaded, before any function of it is called.
__attribute__((constructor)) static void leave_mark() {
  if (const char* mark = std::getenv("PELLANOR_TX_MARK")) {
    const int fd = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
}
#endif

TX_EXPORT std::int32_t TxLibInit() { return 1; }

TX_EXPORT std::int32_t TxLibTxFormCount(std::uint32_t* count) {
  *count = TX_FORMS;
  return 1;
}

TX_EXPORT std::int32_t TxLibTxFormInfo(std::uint32_t index, std::uint32_t* form_id, char* text, std::uint32_t* length) {
#ifdef TX_FAIL_FORM
  if (index == TX_FAIL_FORM) return 0;
#endif
  *form_id = 100 + index;
#ifdef TX_OVERLONG
  if (index == 0) {
    std::memset(text, 'x', *length);
    *length = 0xFFFFFFF0u;
    return 1;
  }
  if (index == 1) {
    std::memcpy(text, "ab", 2);
    *length = 5;
    return 1;
  }
#endif
  const int written = std::snprintf(text, *length, "%s form %u", TX_NAME, static_cast<unsigned>(index));
  *length = static_cast<std::uint32_t>(written);
  return 1;
}

#ifndef TX_INCOMPLETE
TX_EXPORT std::int32_t TxLibTxFormExec() { return 1; }
#endif
