/*
 * Loads a transformation library named by its subkey, reads its forms once, and packs one record
 * per form holding the form's identifier, its text and the library's stem name. The constructor
 * names the object and loads it. load_from reads the kind's value, loads the plug-in, checks its
 * four exports and calls read_forms. Sizing and packing then rest only on what read_forms stored.
 */
#include "spoolcore/store/reg_transformation.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/dynlib/installed_plugin.h"
#include "spoolcore/frame/buffer_packing.h"
#include "spoolcore/frame/installation_folder.h"
#include "spoolcore/frame/registry_values.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// Both library calls return this on success; any other result counts as failure.
constexpr std::int32_t kLibrarySuccess = 1;
constexpr std::size_t kFolderBuffer = 260;

// A text as a library reported it: never longer than the buffer leaves room for (its NUL
// included), and ending at the first NUL within that.
std::string reported_text(const std::array<char, RegTransformation::kFormTextBuffer>& buffer, std::uint32_t length) {
  // Example: a reported length of 5000 with the 1024-byte buffer gives a limit of 1023, which
  // leaves room for the NUL. A NUL at index 3 cuts the text to three characters.
  const std::size_t limit = std::min<std::size_t>(length, buffer.size() - 1);
  const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(limit), '\0');
  return std::string(buffer.begin(), end);
}

}  // namespace

RegTransformation::RegTransformation(const reg::RegKey& kind_key, std::string_view key_name,
                                     std::uint32_t interface_version)
    : RegObject(ObjectKind::Transformation, interface_version) {
  name_by_key(key_name);
  // A key named "tx.so" gives "tx", the name that goes into every form's record.
  dll_name_ = std::filesystem::path(std::string(key_name)).stem().string();
  set_loaded(load_from(kind_key));
}

bool RegTransformation::load_from(const reg::RegKey& kind_key) {
  if (!read_string(kind_key, key_name(), value_text_, "")) return false;
  std::string error;
  // The key name comes from the user's hive, which may be read by a privileged caller on
  // the user's behalf: it names a file of the installation folder and nothing else.
  library_ = platform::dynlib::load_installed_plugin(installation_folder(kFolderBuffer), key_name(), error);
  if (!library_) return false;
  auto count = library_->function<FormCountFunction>("TxLibTxFormCount");
  auto info = library_->function<FormInfoFunction>("TxLibTxFormInfo");
  // TxLibInit and TxLibTxFormExec are only checked for presence; only the count and info functions
  // are called.
  const bool complete = library_->symbol("TxLibInit") && count && info && library_->symbol("TxLibTxFormExec");
  if (!complete) return false;
  read_forms(*count, *info);
  return true;
}

void RegTransformation::read_forms(FormCountFunction* count_function, FormInfoFunction* info_function) {
  std::uint32_t count = 0;
  // If the call fails or the count is above kMaxForms, count_read_ stays false, so record_size is
  // 0 and pack writes nothing.
  count_read_ = count_function(&count) == kLibrarySuccess && count <= kMaxForms;
  if (!count_read_) return;
  forms_.resize(count);
  for (std::uint32_t index = 0; index < count; ++index) {
    std::array<char, kFormTextBuffer> text{};
    std::uint32_t length = kFormTextBuffer;
    Form& form = forms_[index];
    // A form whose information fails still keeps its slot, so record positions follow form
    // indexes.
    form.read = info_function(index, &form.id, text.data(), &length) == kLibrarySuccess;
    if (form.read) form.text = reported_text(text, length);
  }
}

std::uint32_t RegTransformation::form_string_bytes(const Form& form) const {
  // Each readable form carries its own copy of both the library name and its text.
  return form.read ? text_bytes(form.text) + text_bytes(dll_name_) : 0;
}

std::uint32_t RegTransformation::record_size() const {
  if (!has_record_format() || !count_read_) return 0;
  return static_cast<std::uint32_t>(sizeof(TxFormRecord) * forms_.size());
}

std::uint32_t RegTransformation::packed_size() const {
  std::uint32_t size = record_size();
  for (const Form& form : forms_) size += form_string_bytes(form);
  return size;
}

bool RegTransformation::pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const {
  string_bytes = 0;
  if (!count_read_) return false;
  bool all_written = true;
  // Texts go downward from the end of the given space, and each pack_string moves cursor lower.
  std::byte* cursor = record + bytes_to_end;
  for (std::size_t index = 0; index < forms_.size(); ++index) {
    const Form& form = forms_[index];
    if (!has_record_format()) {
      all_written = false;
      continue;
    }
    // A form without information keeps its counted place as an empty record.
    auto out = zeroed_record<TxFormRecord>();
    if (form.read) {
      out.FormId = form.id;
      out.DllName = pack_string(dll_name_, cursor);
      out.FormText = pack_string(form.text, cursor);
      string_bytes += form_string_bytes(form);
    } else {
      all_written = false;
    }
    // Records are placed by index, so an unread form still fills its sizeof(TxFormRecord) slot
    // with zeros.
    write_record(record + index * sizeof(TxFormRecord), out);
  }
  return all_written;
}

}  // namespace spoolcore
