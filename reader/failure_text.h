#pragma once

// The texts of the failures the reader and the programs report as lines.

#include <string>

class CException;
struct RequestKeyError;

/// An exception's own message, keeping the bytes of the file names in it
/// (EncodeFileName), so that lines and error objects show them as \udcXX.
std::string ExceptionText(const CException& e);

/// The request key setting's failure, in the same form as an exception's text: its
/// message already holds the file's name as bytes.
std::string KeyFailureText(const RequestKeyError& failure);
