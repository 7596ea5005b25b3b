/*
 * Reads and writes the application's numeric settings under "AppSettings" through one
 * FormSettings, made on first use and shared by every call.
 */
#include "deskpane/settings/app_settings.h"

#include "deskpane/settings/form_settings.h"

namespace deskpane {
namespace {

const FormSettings& app_settings() {
  static const FormSettings kSettings("AppSettings");
  return kSettings;
}

}  // namespace

AutoDeleteSettings read_auto_delete_settings() {
  const FormSettings& settings = app_settings();
  AutoDeleteSettings values;
  // Missing values fall back to 0 days, both switches off, and kFewestKept as the count to keep.
  values.days = settings.number(kDeleteJobTime).value_or(0);
  values.on_print = settings.number(kAutoDeleteOnPrint).value_or(0) != 0;
  values.on_count = settings.number(kAutoDeleteOnCount).value_or(0) != 0;
  values.keep = settings.number(kAutoDeleteCount).value_or(kFewestKept);
  return values;
}

std::optional<std::string> write_auto_delete_settings(const AutoDeleteSettings& values) {
  // The four values go to store_numbers in one call, and its result is returned unchanged.
  return app_settings().store_numbers({{kDeleteJobTime, values.days},
                                       {kAutoDeleteOnPrint, values.on_print ? 1 : 0},
                                       {kAutoDeleteOnCount, values.on_count ? 1 : 0},
                                       {kAutoDeleteCount, values.keep}});
}

bool app_flag(std::string_view name, bool otherwise) {
  const auto value = app_settings().number(name);
  // A stored 0 reads as false even when otherwise is true; only a missing value takes otherwise.
  return value ? *value != 0 : otherwise;
}

void set_app_flag(std::string_view name, bool value) { app_settings().set_number(name, value ? 1 : 0); }

}  // namespace deskpane
