#!/bin/sh
# Runs a program built to JavaScript and WebAssembly under Node.js. Node's
# own fetch cannot load the .wasm file beside the script, so it is turned off
# and the file is read from disk instead.
exec node --no-experimental-fetch "$@"
