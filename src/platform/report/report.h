#pragma once

#include "platform/report/document.h"

#include <QObject>
#include <functional>

namespace report {

// A report as a screen holds it: it lays its pages out each time it runs, from what its data sets
// hold at that moment, so one report serves the preview, the printer and the PDF file alike.
class Report : public QObject
{
    Q_OBJECT
public:
    using Generator = std::function<Document()>;

    explicit Report(QObject* parent = nullptr);
    explicit Report(Generator generator, QObject* parent = nullptr);

    void setGenerator(Generator generator) { m_generator = std::move(generator); }
    bool hasGenerator() const { return bool(m_generator); }

    // Lays the pages out now. Fails with an error when the report was given nothing to lay out.
    Document generate() const;

private:
    Generator m_generator;
};

} // namespace report
