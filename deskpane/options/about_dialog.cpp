/*
 * Builds the fixed-size about box: the program icon, name and maker, an e-mail line and a web line
 * whose links open with the desktop's handlers, and an OK button that accepts.
 */
#include "deskpane/options/about_dialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "deskpane/dialogs/frame_on_screen.h"
#include "deskpane/icons/state_images.h"

namespace deskpane {
namespace {

// A line that shows `shown` and opens `url` with the desktop's handler when clicked.
QLabel* link_line(const QString& caption, const QString& url, const QString& shown, const char* object_name,
                  QWidget* parent) {
  // The url and the shown text are HTML-escaped before going into the anchor; the caption is
  // inserted as it is, so it must carry no markup.
  auto* label =
      new QLabel(QString("%1 <a href=\"%2\">%3</a>").arg(caption, url.toHtmlEscaped(), shown.toHtmlEscaped()), parent);
  label->setObjectName(object_name);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The label opens nothing by itself; this handler hands the clicked link to QDesktopServices.
  QObject::connect(label, &QLabel::linkActivated, label,
                   [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  keep_frame_on_screen(*this);
  setWindowTitle("About Pellanor");
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(program_icon().pixmap(48, 48));
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  layout->addWidget(new QLabel("<b>Pellanor</b> network printing, version 1.6", this), 0, Qt::AlignHCenter);
  layout->addWidget(new QLabel("Corvane", this), 0, Qt::AlignHCenter);
  // A mailto: scheme is put in front of the e-mail link, while the shown text stays the bare
  // address.
  layout->addWidget(link_line("E-mail:", QString("mailto:") + kSupportMail, kSupportMail, "Label11", this));
  layout->addWidget(link_line("Web:", kSupportWeb, kSupportWeb, "Label12", this));
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
  // The dialog takes exactly the size of its contents and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace deskpane
