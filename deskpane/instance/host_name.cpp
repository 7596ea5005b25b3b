/*
 * Gives the host name, adding the local domain only when the name has no dot yet and a domain is
 * known.
 */
#include "deskpane/instance/host_name.h"

#include <QHostInfo>
#include <QSysInfo>

namespace deskpane {

std::string local_host_name() {
  QString name = QSysInfo::machineHostName();
  const QString domain = QHostInfo::localDomainName();
  if (!name.isEmpty() && !name.contains('.') && !domain.isEmpty()) name += "." + domain;
  return name.toStdString();
}

}  // namespace deskpane
