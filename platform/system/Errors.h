#pragma once
// The kiosk's errors: exceptions that carry the message text the customer or operator sees.
#include <stdexcept>
#include <string>

// Base of every error the kiosk raises itself; the dispatcher shows what() as it stands.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text that is not a number ("'%s' is not a valid integer value", ...).
class EConvertError : public Exception { using Exception::Exception; };
// A file that cannot be opened or read.
class EFOpenError : public Exception { using Exception::Exception; };
// A file that cannot be created or written.
class EFCreateError : public Exception { using Exception::Exception; };
// A string list index outside the list.
class EListError : public Exception { using Exception::Exception; };
// No printer, or a printer that cannot be chosen.
class EPrinter : public Exception { using Exception::Exception; };
// A picture that cannot be loaded or decoded.
class EInvalidGraphic : public Exception { using Exception::Exception; };
