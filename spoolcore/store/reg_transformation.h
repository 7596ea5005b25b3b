#pragma once
// A transformation library: a plug-in outside the system that offers forms through which a
// queue's jobs pass. One subkey of Software\Corvane\Pellanor\Transformations in the user root
// per library, named by the library's plain file name in the installation folder (TargetDir);
// a name with a "/" or "..", and for a caller running as root a file not owned by root or
// writable by group or others, does not load (platform/dynlib/installed_plugin.h). Loading
// the object loads the library into this process until the store is next cleared.
//
// A library exports TxLibInit, TxLibTxFormCount, TxLibTxFormInfo and TxLibTxFormExec (cdecl);
// the library calls only these two:
//   int32_t TxLibTxFormCount(uint32_t* count);                      1 on success
//   int32_t TxLibTxFormInfo(uint32_t index, uint32_t* form_id,
//                           char* text, uint32_t* length);          1 on success
// where length goes in as the text buffer's size (1024) and comes back as the length written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynlib/library.h"
#include "spoolcore/store/reg_object.h"

namespace spoolcore {

class RegTransformation final : public RegObject {
 public:
  using FormCountFunction = std::int32_t(std::uint32_t* count);
  using FormInfoFunction = std::int32_t(std::uint32_t index, std::uint32_t* form_id, char* text, std::uint32_t* length);

  // The text buffer handed to TxLibTxFormInfo; a form's text keeps at most 1023 characters.
  static constexpr std::uint32_t kFormTextBuffer = 1024;
  // More forms than this is no sane library's count: it contributes no record.
  static constexpr std::uint32_t kMaxForms = 65536;

  // Loaded from the kind's key, which holds a value named like the subkey.
  RegTransformation(const platform::registry::RegKey& kind_key, std::string_view key_name,
                    std::uint32_t interface_version);

  [[nodiscard]] bool load_from(const platform::registry::RegKey& kind_key) override;
  [[nodiscard]] bool save() override { return false; }  // transformations are never written
  [[nodiscard]] bool pack(std::byte* record, std::uint32_t bytes_to_end, std::uint32_t& string_bytes) const override;
  std::uint32_t packed_size() const override;
  std::uint32_t record_size() const override;

  const std::string& dll_name() const { return dll_name_; }
  const std::string& value_text() const { return value_text_; }

 private:
  // One form as the library described it; a form whose information could not be read keeps
  // its place (its record is counted) and has no text.
  struct Form {
    bool read = false;
    std::uint32_t id = 0;
    std::string text;
  };

  // Asks the library once for all its forms, so that the needed size and the packed records
  // agree whatever the library answers later.
  void read_forms(FormCountFunction* count, FormInfoFunction* info);
  std::uint32_t form_string_bytes(const Form& form) const;

  std::string value_text_;  // kept, not used
  std::string dll_name_;    // the file name without folder and extension
  std::optional<platform::dynlib::Library> library_;
  bool count_read_ = false;
  std::vector<Form> forms_;
};

}  // namespace spoolcore
