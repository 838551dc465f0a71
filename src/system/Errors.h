// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>

namespace kavelo {

// A failure that reaches the error box. The message is shown as it stands,
// with the full-stop rule of the box applied.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class EMCIDeviceError : public Exception {
public:
    using Exception::Exception;
};

} // namespace kavelo
