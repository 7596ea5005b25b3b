#pragma once
// The about box: the program, its version and the support contacts. The e-mail and web lines
// open with the desktop's handlers.

#include <QDialog>

namespace deskpane {

inline constexpr const char* kSupportMail = "support@corvane.example";
inline constexpr const char* kSupportWeb = "https://www.corvane.example/pellanor";

class TfrmAbout : public QDialog {
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
};

}  // namespace deskpane
