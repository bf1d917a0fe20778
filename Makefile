# leadgrab: the entry points. CMake builds into out/; build/ holds link settings.
OUT := out
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: setup configure octave demo test clean

setup:
	@sh tools/setup.sh

configure: setup
	@cmake -S . -B $(OUT) -G "Unix Makefiles" --log-level=WARNING

octave: configure
	@cmake --build $(OUT) --target octave_mex -j $(JOBS)

demo: octave
	@octave-cli --no-gui --norc --quiet --path $(OUT)/octave --path examples --eval "demo_leadgrab('$(OUT)/demo')"

test: configure
	@cmake --build $(OUT) -j $(JOBS)
	@ctest --test-dir $(OUT) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(OUT)

.PHONY: package

package: configure
	@cmake --build $(OUT) --target octave_package

# The platform plug-ins: out/linux-x86/leadgrab.mexglx,
# out/solaris-sparc/leadgrab.mexsol, out/windows-x86/leadgrab.dll.
.PHONY: linux-x86 solaris-sparc windows-x86 all

linux-x86 solaris-sparc windows-x86: configure
	@cmake --build $(OUT) --target $@ -j $(JOBS)

all: configure
	@cmake --build $(OUT) --target octave_mex linux-x86 solaris-sparc windows-x86 -j $(JOBS)
