# The two commands of the README. Each first installs what it needs (scripts/setup.sh).
.PHONY: run test setup build

setup:
	@./scripts/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $$(nproc)

run: build
	@exec build/bin/vellamorth

test: setup
	@./scripts/test.sh
