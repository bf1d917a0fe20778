# leadgrab: the entry points. CMake builds into out/; cmake/ holds its settings
# and toolchains, build/ the per-platform link settings.
OUT := out
JOBS := $(shell nproc 2>/dev/null || echo 2)
# No "Entering directory" lines from the makes that CMake's build starts.
MAKEFLAGS += --no-print-directory

.PHONY: help setup configure octave demo test test-octave clean

# Plain make builds the function for Octave.
.DEFAULT_GOAL := octave

# The Octave builds and the demo need the [demo] packages of
# tools/packages.txt alone, and leave out of the configure what lacks its
# tools; make test needs every part, and its configure stops at a missing
# tool. Only the targets that build a part beyond the Octave builds install
# the test toolchain. WERROR=ON (CI) stops the build at a warning.
SETUP := demo
REQUIRE_ALL := OFF
WERROR := OFF
test release linux-x86 solaris-sparc windows-x86 all sanitize fuzz bench: SETUP := test
deb: SETUP := deb
test: REQUIRE_ALL := ON

help:
	@echo "make                the function for Octave (as make octave)"
	@echo "make octave         both Octave builds: out/octave/oct/leadgrab.oct and out/octave/mex/leadgrab.mex"
	@echo "make demo           the Octave builds, then the demo on the sample record"
	@echo "make package        the Octave package out/leadgrab-VERSION.tar.gz, for pkg install"
	@echo "make deb            the Debian package octave-leadgrab for this system, in out/deb/"
	@echo "make test-octave    the Octave builds' suites alone"
	@echo "make test           every build and every suite (installs the whole test toolchain)"
	@echo "make sanitize       the native suites under ASan, UBSan, LeakSanitizer and TSan"
	@echo "make fuzz           a fuzz run of FUZZ_SECONDS seconds (60)"
	@echo "make bench          the benchmark"
	@echo "make linux-x86      the Linux x86 plug-in, out/linux-x86/leadgrab.mexglx"
	@echo "make solaris-sparc  the Solaris SPARC plug-in, out/solaris-sparc/leadgrab.mexsol"
	@echo "make windows-x86    the Windows x86 plug-in, out/windows-x86/leadgrab.dll"
	@echo "make all            both Octave builds and the three plug-ins"
	@echo "make release        out/release/: the plug-ins' archives, the Octave package, a .deb for each of Debian 11 to 13, SHA256SUMS"
	@echo "make setup          the Debian packages the Octave builds need (as make octave installs them)"
	@echo "make configure      the CMake configure in out/"
	@echo "make clean          removes out/"

setup:
	@sh tools/setup.sh $(SETUP) $(OUT)

configure: setup
	@cmake -S . -B $(OUT) -G "Unix Makefiles" -DLEADGRAB_REQUIRE_ALL=$(REQUIRE_ALL) -DLEADGRAB_WERROR=$(WERROR) --log-level=WARNING >/dev/null

# The build's own lines are shown only when it fails.
octave: configure
	@log=$$(cmake --build $(OUT) --target octave_oct octave_mex -j $(JOBS) 2>&1) || { printf '%s\n' "$$log"; exit 1; }
	@echo "leadgrab for Octave: $(OUT)/octave/oct/leadgrab.oct (native), $(OUT)/octave/mex/leadgrab.mex (MEX)"

demo: octave
	@octave-cli --no-gui --norc --quiet --no-history --path $(OUT)/octave/oct --path examples --eval "demo_leadgrab('$(OUT)/demo')"

test: configure
	@cmake --build $(OUT) -j $(JOBS)
	@cd $(OUT) && ctest --output-on-failure -j $(JOBS)

# The Octave builds' suites alone, which need the [demo] packages alone.
test-octave: configure
	@cmake --build $(OUT) --target octave_oct octave_mex octave_oct_rows_cols octave_package -j $(JOBS)
	@cd $(OUT) && ctest --output-on-failure -j $(JOBS) -R '^(octave|build_script)'

clean:
	rm -rf $(OUT)

.PHONY: package deb

package: configure
	@cmake --build $(OUT) --target octave_package

# The Debian package octave-leadgrab for this system's release and processor,
# its source package beside it, in out/deb/.
deb: configure
	@cmake --build $(OUT) --target octave_deb

# out/release/: an archive for each platform plug-in, the Octave package, the
# .deb for each of Debian 11, 12 and 13 and SHA256SUMS over them; the same
# commit gives the same bytes.
.PHONY: release

release: configure
	@cmake --build $(OUT) --target release_debian -j $(JOBS)

# The platform plug-ins: out/linux-x86/leadgrab.mexglx,
# out/solaris-sparc/leadgrab.mexsol, out/windows-x86/leadgrab.dll.
.PHONY: linux-x86 solaris-sparc windows-x86 all

linux-x86 solaris-sparc windows-x86: configure
	@cmake --build $(OUT) --target $@ -j $(JOBS)

all: configure
	@cmake --build $(OUT) --target octave_oct octave_mex linux-x86 solaris-sparc windows-x86 -j $(JOBS)

# Reliability: the native suite under ASan, UBSan and LeakSanitizer (and the
# concurrent calls under TSan); a fuzz run of FUZZ_SECONDS seconds.
FUZZ_SECONDS := 60
FUZZ_DIR := $(OUT)/tests/reliability
.PHONY: sanitize fuzz

# The sanitized suite reads the file fixtures, which write_file_fixtures writes.
sanitize: configure
	@cmake --build $(OUT) --target sanitized_tests concurrency_tsan write_file_fixtures -j $(JOBS)
	@cd $(OUT) && ctest --output-on-failure -R '^(sanitize|concurrency_tsan)$$'

fuzz: configure
	@cmake --build $(OUT) --target leadgrab_fuzz -j $(JOBS)
	@mkdir -p $(FUZZ_DIR)/fuzz-corpus
	@cd $(FUZZ_DIR) && ./leadgrab_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 fuzz-corpus $(CURDIR)/tests/reliability/corpus

.PHONY: bench
bench: configure
	@cmake --build $(OUT) --target native_bench -j $(JOBS)
	@$(OUT)/bench/native_bench
