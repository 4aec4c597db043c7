// The precompiled header needs a source file to be built with.
