#include "billing/json_dados.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <cmath>

namespace billing {
namespace {

net::OrderedJson numero(double valor)
{
    if (!std::isfinite(valor))
        return {};
    if (valor == std::floor(valor) && std::abs(valor) < 1e15)
        return net::OrderedJson::number(qint64(valor));
    return net::OrderedJson::number(QString::number(valor, 'g', 15));
}

} // namespace

net::OrderedJson objetoDaLinha(const db::DataSet& dados)
{
    net::OrderedJson objeto = net::OrderedJson::object();
    for (int i = 0; i < dados.fieldCount(); ++i) {
        const db::Field& campo = dados.fields(i);
        net::OrderedJson valor;
        if (campo.isNull())
            valor = net::OrderedJson();
        else if (campo.isNumeric())
            valor = numero(campo.asFloat());
        else if (db::isDateKind(campo.dataType()))
            valor = net::OrderedJson::string(campo.asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else
            valor = net::OrderedJson::string(campo.asString());
        objeto.add(campo.fieldName().toLower(), valor);
    }
    return objeto;
}

net::OrderedJson listaDasLinhas(db::DataSet& dados)
{
    net::OrderedJson lista = net::OrderedJson::array();
    for (dados.first(); !dados.eof(); dados.next())
        lista.append(objetoDaLinha(dados));
    return lista;
}

} // namespace billing
