// jobwarden: the task manager. Started by the job library for the user whose jobs it sends.
#include "jobwarden/app/program.h"
#include "jobwarden/app/session_factory.h"

int main(int argc, char** argv) {
  jobwarden::ProtocolSessions sessions;
  return jobwarden::run_task_manager(argc, argv, sessions);
}
