#include "mdfe/mdfe_leiaute.h"

#include "frame/U_MERVA.h"
#include "mdfe/mdfe_rotinas.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QRegularExpression>

namespace mdfe {

namespace {

QString digitos(const QString& texto)
{
    static const QRegularExpression outros(QStringLiteral("[^0-9]"));
    return QString(texto).remove(outros);
}

int digitoCpf(const QString& base)
{
    int soma = 0;
    for (qsizetype i = 0; i < base.size(); ++i)
        soma += base.at(i).digitValue() * int(base.size() + 1 - i);
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

bool cpfValido(const QString& texto)
{
    const QString cpf = digitos(texto);
    if (cpf.size() != 11 || cpf == QString(11, cpf.at(0)))
        return false;
    return digitoCpf(cpf.left(9)) == cpf.at(9).digitValue() && digitoCpf(cpf.left(10)) == cpf.at(10).digitValue();
}

QString documentoInvalido(const db::Field& campo, const QString& rotulo, Documento tipo, const QString& deQuem)
{
    const QString numeros = digitos(campo.asString());
    if (campo.asString().trimmed().isEmpty())
        return {};
    const bool cpf = tipo == Documento::Cpf || (tipo == Documento::CpfOuCnpj && numeros.size() == 11);
    const bool valido = cpf ? cpfValido(numeros) : numeros.size() == 14 && ValidaCNPJ(numeros);
    if (valido)
        return {};
    const QString esperado = tipo == Documento::Cpf    ? QStringLiteral("CPF")
                             : tipo == Documento::Cnpj ? QStringLiteral("CNPJ")
                                                       : QStringLiteral("CPF ou CNPJ");
    return QStringLiteral("Atenção! O campo \"%1\"%2 não é um %3 válido: confira os dígitos verificadores. Por "
                          "favor, verifique!")
        .arg(rotulo, deQuem.isEmpty() ? QString() : QLatin1Char(' ') + deQuem, esperado);
}

void exigeDocumentoValido(const db::Field& campo, const QString& rotulo, Documento tipo, const QString& deQuem)
{
    const QString texto = documentoInvalido(campo, rotulo, tipo, deQuem);
    if (!texto.isEmpty())
        recusa(texto);
}

void exigeValePedagioDoLeiaute(const db::DataSet& vale)
{
    static const QRegularExpression numero(QStringLiteral("^[0-9]{1,20}$"));
    const QString comprovante = vale.fieldByName(QStringLiteral("VALE_PEDAGIO_NUM_COMPROVANTE")).asString().trimmed();
    if (!comprovante.isEmpty() && !numero.match(comprovante).hasMatch())
        recusa(QStringLiteral("Atenção! O campo \"Número Comprovante\" aceita somente números, até 20 dígitos. "
                              "Por favor, verifique!"));
    const QString tipo = vale.fieldByName(QStringLiteral("TIPO")).asString().trimmed();
    if (!tipo.isEmpty() && tipo != QLatin1String("01") && tipo != QLatin1String("04"))
        recusa(QStringLiteral("Atenção! O campo \"Tipo\" aceita somente os tipos de vale-pedágio do leiaute do "
                              "MDF-e: 01 - TAG, 04 - Leitura de placa. Por favor, verifique!"));
}

} // namespace mdfe
