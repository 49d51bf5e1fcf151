// The object from which the test executables take their precompiled
// headers; it holds no test.
