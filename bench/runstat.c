/* runstat OUT CMD...: runs CMD with its standard output as is and writes
   "wall_s cpu_s peak_kb threads" to OUT: wall time, user + system time,
   peak resident size and the most threads seen in /proc/PID/task, polled
   every millisecond. Used by bench/pool.sh. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static int threads(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR *d = opendir(path);
  if (!d) return 0;
  int n = 0;
  struct dirent *e;
  while ((e = readdir(d)))
    if (e->d_name[0] != '.') n++;
  closedir(d);
  return n;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: runstat OUT CMD...\n");
    return 2;
  }
  double t0 = now();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int most = 0, status = 0;
  struct rusage ru;
  for (;;) {
    pid_t r = wait4(pid, &status, WNOHANG, &ru);
    if (r == pid) break;
    int n = threads(pid);
    if (n > most) most = n;
    usleep(1000);
  }
  double wall = now() - t0;
  FILE *f = fopen(argv[1], "w");
  if (!f) return 2;
  fprintf(f, "%.3f %.3f %ld %d\n", wall,
          ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6,
          ru.ru_maxrss, most);
  fclose(f);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
