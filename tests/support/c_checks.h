/* What every C host checks with: CHECK counts a failed condition and goes
 * on; on POSIX systems, where a host caps its address space to run out of
 * memory, AddressSpaceInUse is what the process uses now. */
#ifndef CHATMIND_TESTS_SUPPORT_C_CHECKS_H_
#define CHATMIND_TESTS_SUPPORT_C_CHECKS_H_

#include <stdio.h>
#include <stdlib.h>

/* Defined once by each host. */
extern int failures;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

#ifndef _WIN32
#include <unistd.h>

static inline size_t AddressSpaceInUse(void) {
  unsigned long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm || fscanf(statm, "%lu", &pages) != 1) exit(1);
  fclose(statm);
  return (size_t)pages * (size_t)sysconf(_SC_PAGESIZE);
}
#endif

#endif /* CHATMIND_TESTS_SUPPORT_C_CHECKS_H_ */
