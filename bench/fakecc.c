/* A compiler stand-in for the parallel benchmark: takes a compiler's command line, writes the
   -o file (and the -MF depfile, naming the source alone) and nothing else, so that a full
   build measures the build tool's own cost of starting and waiting for many commands. */
#include <stdio.h>
#include <string.h>

static int write_file(const char *path, const char *text) {
  FILE *f = fopen(path, "w");
  if (f == NULL) {
    perror(path);
    return 1;
  }
  fputs(text, f);
  return fclose(f) == 0 ? 0 : 1;
}

int main(int argc, char **argv) {
  const char *out = NULL;
  const char *depfile = NULL;
  const char *source = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (strcmp(argv[i], "-MF") == 0 && i + 1 < argc) {
      depfile = argv[++i];
    } else if (strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
      source = argv[++i];
    }
  }
  if (out == NULL || source == NULL) {
    fputs("fakecc: needs -c SOURCE and -o OUTPUT\n", stderr);
    return 2;
  }
  if (write_file(out, "fake object\n") != 0) return 1;
  if (depfile != NULL) {
    char line[4096];
    snprintf(line, sizeof line, "%s: %s\n", out, source);
    if (write_file(depfile, line) != 0) return 1;
  }
  return 0;
}
