/*
 * Switches the process to a user's ids, then checks through getresuid/getresgid that all three
 * uids and all three gids are the target's.
 */
#include "platform/identity/become_user.h"

#include <cerrno>

#include <grp.h>
#include <unistd.h>

namespace platform::identity {
namespace {

bool ids_are(uid_t uid, gid_t gid) {
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  // If either query fails, the ids count as not matching, so the caller reports EPERM.
  if (::getresuid(&ru, &eu, &su) != 0 || ::getresgid(&rg, &eg, &sg) != 0) return false;
  return ru == uid && eu == uid && su == uid && rg == gid && eg == gid && sg == gid;
}

}  // namespace

int become_user_raw(uid_t uid, gid_t gid, const gid_t* groups, std::size_t group_count) {
  // Without root the ids cannot change, so the call succeeds only when they already all match.
  if (::geteuid() != 0) return ids_are(uid, gid) ? 0 : EPERM;
  if (::setgroups(group_count, groups) != 0) return errno;
  if (::setgid(gid) != 0) return errno;
  if (::setuid(uid) != 0) return errno;
  // As root, setgid/setuid set real, effective and saved ids; make sure they did.
  return ids_are(uid, gid) ? 0 : EPERM;
}

std::error_code become_user(const Credentials& who) {
  int err = become_user_raw(who.uid, who.gid, who.groups.data(), who.groups.size());
  // An err of 0 gives an empty error_code, which tests false.
  return {err, std::system_category()};
}

}  // namespace platform::identity
