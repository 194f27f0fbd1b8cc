/*
 * Holds a function that builds a document and calls it anew on each generate, throwing an error
 * with the object's name when none was set.
 */
#include "platform/report/report.h"

#include "platform/core/error.h"

namespace report {

Report::Report(QObject* parent) : QObject(parent) {}

Report::Report(Generator generator, QObject* parent) : QObject(parent), m_generator(std::move(generator)) {}

Document Report::generate() const
{
    if (!m_generator)
        throw platform::Error(
            QStringLiteral("O relatório \"%1\" não tem conteúdo definido.").arg(objectName()));
    return m_generator();
}

} // namespace report
