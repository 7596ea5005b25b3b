/*
 * Messages with the listed private codes are taken only when this process sent them; every other
 * code goes on to the dispatcher.
 */
#include "jobwarden/app/message_gate.h"

#include "jobwarden/session_contract/thread_messages.h"

namespace jobwarden {

bool accept_message(const platform::ipc::Message& message, pid_t own_pid) {
  switch (message.message) {
    case TM_HOST_COMPLETED:
    case TM_SPOOLER_COMPLETED:
    case TM_STORE_REFUSED:
    case TM_DELIVERY_STORED:
    case TM_JOB_NUMBER_TAKEN:
    case TM_HOST_BACKOFF:
    case TM_CANCEL_HOST_JOB:
    case TM_JOBS_READ: return message.sender_pid == own_pid;
    default: return true;
  }
}

}  // namespace jobwarden
