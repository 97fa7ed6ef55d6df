-- wrk script of bench/serve_bench.sh: posts the lines of the mix to open
-- conversations, spread over all of them, and prints the figures of the run
-- on one line that the shell script reads.
--
--   wrk ... -s bench/serve_bench.lua URL -- IDS BODIES THREADS
--
-- IDS holds one conversation id a line, BODIES one JSON request body a line;
-- THREADS is wrk's -t, so that each thread starts at its own share of the
-- ids. Any target that answers every path (nginx) can be measured with the
-- same requests.
--
-- With SERVE_BENCH_ADDRESSES="HOST:PORT HOST:PORT ..." in the environment,
-- the threads connect to those servers in turn instead of URL's (which
-- then names the first): replicas that share their conversations take
-- their load straight from wrk. With SERVE_BENCH_STICKY=1 as well, each
-- thread posts only to its own share of the ids, so that the lines of each
-- conversation go to one server, as a load balancer that hashes the URL
-- sends them.

-- Requests are made before the run, since building one in request() would
-- take from the processor that the server shares with wrk. A conversation
-- gets another line on each of these rounds over all the ids.
local kRounds = 8

-- Threads made so far. setup() hands each thread its number as the global
-- thread_number of the thread's own state, which init() reads; a local of
-- that name would hide it there, and every thread would start at the first id.
local threads_made = 0

local sticky = os.getenv("SERVE_BENCH_STICKY") == "1"
local addresses = {}
for address in (os.getenv("SERVE_BENCH_ADDRESSES") or ""):gmatch("%S+") do
  local host, port = address:match("^(.+):(%d+)$")
  assert(host, "SERVE_BENCH_ADDRESSES: " .. address .. " is no HOST:PORT")
  addresses[#addresses + 1] = wrk.lookup(host, port)[1]
end

function setup(thread)
  thread:set("thread_number", threads_made)
  if #addresses > 0 then
    thread.addr = addresses[threads_made % #addresses + 1]
  end
  threads_made = threads_made + 1
end

local function read_lines(path)
  local lines = {}
  local file = assert(io.open(path, "rb"))
  for line in file:lines() do
    if line ~= "" then
      lines[#lines + 1] = line
    end
  end
  file:close()
  assert(#lines > 0, path .. " holds no line")
  return lines
end

local requests = {}
local next_request = 1

function init(args)
  local ids = read_lines(args[1])
  local bodies = read_lines(args[2])
  local threads = tonumber(args[3])
  local headers = { ["Content-Type"] = "application/json" }
  -- Threads start apart, so that no two connections write to one
  -- conversation at the same moment.
  local first = math.floor(thread_number * #ids / threads)
  local count = sticky and math.floor(#ids / threads) or #ids
  for round = 0, kRounds - 1 do
    for step = 0, count - 1 do
      local conversation = (first + step) % #ids
      local body = bodies[(conversation + round * 131) % #bodies + 1]
      local path = "/v1/conversations/" .. ids[conversation + 1] .. "/messages"
      requests[#requests + 1] = wrk.format("POST", path, headers, body)
    end
  end
end

function request()
  local next = requests[next_request]
  next_request = next_request % #requests + 1
  return next
end

function done(summary, latency, requests_per_thread)
  local errors = summary.errors
  io.write(string.format(
    "serve_bench: requests=%d seconds=%.3f rps=%.1f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f " ..
      "status_errors=%d connect=%d read=%d write=%d timeout=%d\n",
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1e3, latency:percentile(99) / 1e3, latency.max / 1e3,
    errors.status, errors.connect, errors.read, errors.write, errors.timeout))
end
