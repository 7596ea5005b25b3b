/* libspoolcore.so called from C through spoolcore.h alone: the header compiles as strict C, its
 * named constants have the values the library works with, and a queue added from C comes back
 * through the two calls of an enumeration. Exit code 0 when all holds. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "spoolcore/spoolcore.h"

static int failures = 0;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

int main(void) {
  uint32_t id = 0;
  uint32_t needed = 0;
  uint32_t count = 0;
  uint32_t message = 0;
  QueueRecord queue;
  const QueueRecord* stored;
  void* buffer;

  CHECK(qsaInitialize(QSA_API_VERSION) == QSA_SUCCESS);
  CHECK(qsaGetNewIdent(QSA_KIND_QUEUE, &id) == QSA_SUCCESS && id != 0);
  CHECK(qsaGetNewIdent(QSA_KIND_JOB, &id) == QSA_BAD_KIND);
  CHECK(qsaGetUIMessage(&message) == QSA_SUCCESS && message >= 0xC000u);

  memset(&queue, 0, sizeof queue);
  queue.Id = 0x0C0FFEEu;
  queue.Name = "From C";
  queue.DestinationType = QSA_DEST_ROUND_ROBIN;
  queue.PrintOptions = QSA_BANNER_TITLE | QSA_BANNER_USER;
  queue.Destinations = "00000001;00000002";
  CHECK(qsaModQueue(0, &queue, QSA_MOD_ADD) == QSA_SUCCESS);

  CHECK(qsaEnumQueues(NULL, 0, &needed, &count) == QSA_MORE_DATA);
  buffer = malloc(needed);
  CHECK(buffer != NULL);
  if (buffer != NULL) {
    CHECK(qsaEnumQueues(buffer, needed, &needed, &count) == QSA_SUCCESS && count == 1);
    stored = (const QueueRecord*)buffer;
    CHECK(stored->Id == 0x0C0FFEEu && strcmp(stored->Name, "From C") == 0);
    CHECK(stored->CopyCount == 1 && stored->DestinationType == QSA_DEST_ROUND_ROBIN);
    CHECK(stored->PrintOptions == (QSA_BANNER_TITLE | QSA_BANNER_USER));
    CHECK(strcmp(stored->Destinations, "00000001;00000002") == 0 && strcmp(stored->NameValuePairs, "") == 0);
    free(buffer);
  }

  /* A job that does not exist: no history, and a status entry is still Success. */
  CHECK(qsaSetJobStatus(0x1234u, 0, QSA_CATEGORY_PROGRESS, QSA_PROGRESS_SUCCEEDED, "done") == QSA_SUCCESS);
  CHECK(qsaGetJobStatus(0x1234u, NULL, 0, &needed, &count) == QSA_SUCCESS && needed == 0 && count == 0);
  CHECK(qsaDeleteJob(0x1234u) == QSA_UNKNOWN_OBJECT);

  CHECK(qsaModQueue(0x0C0FFEEu, NULL, QSA_MOD_DELETE) == QSA_SUCCESS);
  CHECK(qsaEnumQueues(NULL, 0, &needed, &count) == QSA_SUCCESS && count == 0);
  CHECK(qsaDeInitialize() == QSA_SUCCESS);
  return failures == 0 ? 0 : 1;
}
