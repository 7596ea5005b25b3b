#include "jobwarden/tests/jobwarden_fixture.h"
