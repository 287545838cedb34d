// Seeds of stadium_script: the description scripts of makedata's 32 venues,
// and scripts of our own making for each command's forms, CR LF and bare line
// ends, a section header, a last line without a newline and a line too long
// for the window.
#include <string>

#include "fuzz/support/seeds.h"
#include "game/scene/stadium_table.h"
#include "tools/makedata/venues.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  for (int row = 0; row < kStadiumCount; ++row)
    seeds.add(std::string("venue_") + GetStadiumInfo(row)->folder, makedata::VenueScript(row));
  seeds.add("every_light",
            "[Lights]\n"
            "#AddLight ambient 128 128 128 0.5\n"
            "#AddLight directional 255 240 200 1.25 0.3 -1.0 0.2\n"
            "#AddLight point 255 128 64 0.9 -300.0 450.0 120.0 800.0 0.0 0.0 0.0\n"
            "#AddLight spot 200 200 255 1.0 500.0 900.0 -250.0 -0.5 -1.0 0.25 1500.0 35.5 0.0 0.0 0.0 1.0\n"
            "#AddLight spotsoft 10 20 30 0.5 0.0 1200.0 0.0 0.0 -1.0 0.0 900.0 20.0 0.0 0.0 0.0\n");
  seeds.add("cameras",
            "; cameras\r\n"
            "#CamSpline \"intro\" \"introt\" 40 6.5\r\n"
            "#CamSpline \"intro\" \"introt\" 35 4.0 linear\r\n"
            "#CamRadius 1500.0\r\n"
            "#CamPoint 0.0 600.0 -2000.0 100.0 30.0\r\n"
            "#CamPoint 0.0 600.0 2000.0 100.0 30.0\r\n"
            "#Playfield -1600.0 -900.0 1600.0 900.0\r\n"
            "#SetCourts 0 1 2 0");
  seeds.add("effects",
            "#FogParms exponential2 90 100 120 4000.0 0.0002 0.0001\n"
            "#CloudTexture \"sky01\"\n"
            "#SpotEffect \"spot01\" 0.4 900.0 1.0 0.0 0.0\n"
            "#Flare \"flare02\" 1500.0 2200.0 1200.0 0.0 0.0 0.0 60.0 150.0 fade 0.8\n"
            "#AddShadowSource 0.0 3000.0 0.0\n"
            "#ShadowParms 96\n");
  seeds.add("numbers", "#CamRadius -2.25 .5 1.2.3 2147483648 4294967295 0.1234567890123 TRUE FALSE -\n#CamRadius 1 -");
  seeds.add("long_line", "#CamPoint " + std::string(600, '1') + "\n#CamRadius 1500.0\n");
}
