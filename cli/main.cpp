// azl: the command-line companion. Placeholder until its commands land.
#include <cstdio>

int main() {
  std::fputs("azl " AZL_VERSION "\n", stdout);
  return 0;
}
