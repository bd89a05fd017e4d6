// A file of the store's library that includes a header of the documents above it. It must not
// build: the test Layers.StoreCannotIncludeDocuments expects the documents' #error.
#include "retainer/documents/money.hpp"
