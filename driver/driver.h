// The test program: reads the command line into the test selection, loads
// the engine with the report file as its log, and writes sample join, leave
// and death messages for every selected situation into "Quorblat.txt".
#ifndef GRINDLE_DRIVER_DRIVER_H_
#define GRINDLE_DRIVER_DRIVER_H_

namespace driver {

// Which situations the report enumerates; codes of text/codes.h. weapon 22
// is the driver's own "every weapon".
struct TestSelection {
  int killerType = 1;
  int weapon = 22;
  int killerGender = 4;
  int victimGender = 4;
  int power = 1;
  int bodyState = 4;
  int repeats = 3;
};

TestSelection& Selection();

// The whole program: returns the exit status.
int RunTests(int argc, char** argv);

}  // namespace driver

#endif  // GRINDLE_DRIVER_DRIVER_H_
