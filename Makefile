# The two commands of the README: `make run` builds and starts the shell, `make test` builds and
# runs every test. Both install missing build packages first (scripts/setup-deps.sh).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = rul_reader formula numbers curses_keys api_requests lsp_document lsp_messages check_rule_set

.PHONY: run test deps build test-sanitize test-tsan bench fuzz fuzz-build clean

deps:
	@scripts/setup-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@ninja -C $(BUILD) -j $(JOBS)

# Started among the example rule sets, so that the file picker offers them.
run: build
	@cd data/examples && "$(abspath $(BUILD))/vurshell"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The test suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVUR_SANITIZE=ON -DVUR_BUILD_BENCH=OFF >/dev/null
	@ninja -C $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The tests that consult on several threads at once, under ThreadSanitizer.
TSAN_TESTS = Session\.|Sensitivity\.|ConcurrentConsult|ApiConsultation\.|HttpTest\.|SqliteStore\.|AnswersFile\.|JsonWriter\.|WriteInOrderedPieces\.|CheckCommand\.|RulFilePieces\.|RuleIndex
test-tsan: deps
	@cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVUR_TSAN=ON -DVUR_BUILD_BENCH=OFF >/dev/null
	@ninja -C $(BUILD)-tsan -j $(JOBS) vur_seam_tests vur_cli_tests vur_server_tests vur_engine_kb_tests
	@cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(abspath tests/server/tsan.supp)" ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

bench: build
	@"$(BUILD)/bench/vur_bench"
	@"$(BUILD)/bench/vur_server_bench" --cpus 2
	@"$(BUILD)/bench/vur_server_bench"

# The libFuzzer targets, built with clang in their own directory.
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVUR_FUZZ=ON -DVUR_BUILD_TESTS=OFF -DVUR_BUILD_BENCH=OFF >/dev/null
	@ninja -C $(FUZZ_BUILD) -j $(JOBS) $(addprefix fuzz_,$(FUZZ_TARGETS))

# Each target for FUZZ_SECONDS, one after another; fails on any finding.
fuzz: fuzz-build
	@scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(FUZZ_BUILD)
