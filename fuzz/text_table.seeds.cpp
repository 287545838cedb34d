// Seeds of text_table: the sample data's own table, a few small ones from its
// writer (empty, full-length texts, repeated ids) and cut ones.
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/makedata/texts.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  const std::vector<std::uint8_t> sample = makedata::TextTableBytes(makedata::SampleTexts());
  seeds.add("sample_res", sample);
  seeds.add("cut_sample", std::vector<std::uint8_t>(sample.begin(), sample.begin() + sample.size() / 2));
  seeds.add("empty", makedata::WriteTextTable({}));
  seeds.add("full_length", makedata::WriteTextTable({{1, 1, std::u16string(80, u'x')}, {65535, 50, u"last"}}));
  seeds.add("too_long", makedata::WriteTextTable({{1, 1, std::u16string(81, u'y')}}));
  seeds.add("repeated_ids", makedata::WriteTextTable({{7, 1, u"first"}, {7, 2, u"second"}, {0, 4, u""}}));
}
