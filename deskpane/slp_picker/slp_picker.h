#pragma once
// TfrmSlpPicker, "Nearby SLP Print Destinations": the candidates of one job waiting for a
// destination, with the SLP attributes of the selected one. The answer goes to the task manager
// exactly once: a pick with OK, and a cancel by every other way out (the Cancel button, Escape,
// the close box, or the picker being destroyed unanswered at the program's end).

#include <cstdint>
#include <optional>
#include <string>

#include <QDialog>

#include "deskpane/slp_picker/slp_candidates.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace deskpane {

inline constexpr const char* kSlpCancelQuestion = "Canceling will cancel this print job, Proceed?";
inline constexpr const char* kSlpPostFailedText = "Unable to Post TaskMan thread Message.";

class TfrmSlpPicker : public QDialog {
 public:
  TfrmSlpPicker(std::uint32_t job, std::uint32_t thread, QWidget* parent = nullptr);
  ~TfrmSlpPicker() override;

  // Reads the job's candidates; false when the job is gone (then the cancel is already sent).
  [[nodiscard]] bool load_job();

  void OkClick();
  // Asks first; true when the cancel was sent.
  [[nodiscard]] bool CancelClick();
  bool answered() const { return answered_; }

  QListWidget* destinations() const { return lstDests_; }
  QTableWidget* property_grid() const { return PropGrid_; }
  QPushButton* ok_button() const { return Button1_; }

  void reject() override;

 protected:
  [[nodiscard]] bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormActivate();
  void lstDestsClick();
  void send_answer(const std::optional<std::string>& selection);
  void SaveSettings() const;

  std::uint32_t job_;
  std::uint32_t thread_;
  std::string attributes_;
  SlpCandidateList candidates_;
  std::string candidate_text_;
  bool answered_ = false;

  QListWidget* lstDests_ = nullptr;
  QPushButton* Button1_ = nullptr;
  QPushButton* Button2_ = nullptr;
  QTableWidget* PropGrid_ = nullptr;
};

}  // namespace deskpane
