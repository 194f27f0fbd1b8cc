#pragma once

#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QVariant>

// Reading a column of a data set's current row by its name, as the slip routines do throughout.
namespace billing::campos {

inline const db::Field& campo(const db::DataSet& q, const char* nome)
{
    return q.fieldByName(QLatin1String(nome));
}

inline QString texto(const db::DataSet& q, const char* nome)
{
    return campo(q, nome).asString();
}

inline double numero(const db::DataSet& q, const char* nome)
{
    return campo(q, nome).asFloat();
}

inline int inteiro(const db::DataSet& q, const char* nome)
{
    return int(campo(q, nome).asInteger());
}

inline bool nulo(const db::DataSet& q, const char* nome)
{
    return campo(q, nome).isNull();
}

inline QVariant valor(const db::DataSet& q, const char* nome)
{
    return campo(q, nome).value();
}

// A null column is a date not set.
inline QDateTime data(const db::DataSet& q, const char* nome)
{
    return nulo(q, nome) ? QDateTime() : campo(q, nome).asDateTime();
}

} // namespace billing::campos
