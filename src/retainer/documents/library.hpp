#pragma once
// The documents are a library of their own above the store (vellamorth_documents): they read the
// store, the store never reads them. Every header of this folder includes this one; only
// code that links the documents library is built with VELLAMORTH_DOCUMENTS_LIBRARY, so a file of
// the store that includes a documents header fails to build here.
#ifndef VELLAMORTH_DOCUMENTS_LIBRARY
#error "retainer/documents/ is the documents library above the store: link vellamorth_documents to include it"
#endif
