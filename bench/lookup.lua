-- wrk's requests for bench/serve_bench.py: GET /api/v1/lookup for one word after another,
-- from the file named by $QUORLEX_BENCH_WORDS (one URL-safe word a line).
local words = {}
for line in io.lines(os.getenv("QUORLEX_BENCH_WORDS")) do
  words[#words + 1] = line
end
local next = 0

request = function()
  next = next % #words + 1
  return wrk.format("GET", "/api/v1/lookup?word=" .. words[next])
end
