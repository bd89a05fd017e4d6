# The two commands of the README. Each first installs what it needs (scripts/setup.sh).
.PHONY: run test setup build

setup:
	@./scripts/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $$(nproc)

run: build
	@if [ -x build/bin/vellamorth ]; then exec build/bin/vellamorth; \
	else echo "The window program is not built yet: run 'make test' for the suites." >&2; exit 1; fi

test: setup
	@./scripts/test.sh
