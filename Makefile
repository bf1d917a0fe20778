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

.PHONY: bench
bench: configure
	@cmake --build $(OUT) --target native_bench -j $(JOBS)
	@$(OUT)/bench/native_bench
