// Seeds of input_script: the scripts the program's runs use.
#include "fuzz/support/seeds.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  seeds.add("boot", "# the boot\nshot boot_legal\nwait 1000\nshot boot_publisher\nwait 2500\nshot boot_developer\n");
  seeds.add("close", "wait 5600\nshot closing\nclose\n");
  seeds.add("keys", "wait 400\r\nkey Return\ndown Left\nup Left\nkey ESC\nkey ENTER\ndown Z\nup z\n");
}
