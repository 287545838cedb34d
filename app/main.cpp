// Until the application shell lands the program only says what it is.
#include <cstdio>

int main() {
  std::puts("Courtmarch: a 3D tennis game and its engine (the game shell is not built yet)");
  return 0;
}
