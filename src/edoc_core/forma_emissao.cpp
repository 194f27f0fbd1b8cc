#include "edoc_core/forma_emissao.h"

namespace {

TFormaEmissao forma(short codigo, const char* descricao)
{
    TFormaEmissao resultado;
    resultado.codigo = codigo;
    resultado.descricao = QString::fromUtf8(descricao);
    return resultado;
}

bool modoOnline(const QString& texto)
{
    static const QStringList online{QStringLiteral("NORMAL"), QStringLiteral("SVC-AN"), QStringLiteral("SVC-RS"),
                                    QStringLiteral("SVC-SP"), QStringLiteral("EPEC"),   QStringLiteral("NFF"),
                                    QStringLiteral("SCAN")};
    return online.contains(texto.trimmed().toUpper());
}

} // namespace

bool entradaFSDA(int indice, const QString& texto)
{
    return indice == 1 && !modoOnline(texto);
}

TFormaEmissao formaEmissaoNFe(int indice, const QString& texto)
{
    if (entradaFSDA(indice, texto))
        return forma(5, "FS-DA");
    if (texto == QLatin1String("SVC-AN"))
        return forma(6, "SVC-AN");
    if (texto == QLatin1String("SVC-RS"))
        return forma(7, "SVC-RS");
    if (texto == QLatin1String("EPEC"))
        return forma(4, "EPEC");
    return forma(1, "Normal");
}

TFormaEmissao formaEmissaoMDFe(int indice)
{
    return indice == 1 ? forma(2, "CONTINGENCIA") : forma(1, "NORMAL");
}

std::optional<kit::ModoNFe> modoNFePorTexto(const QString& modo)
{
    const QString texto = modo.toUpper();
    if (texto == QLatin1String("NORMAL") || texto == QLatin1String("FS-DA"))
        return kit::ModoNFe::moNormal;
    if (texto == QLatin1String("EPEC"))
        return kit::ModoNFe::moEPEC;
    if (texto == QLatin1String("SVC-AN"))
        return kit::ModoNFe::moSVCAN;
    if (texto == QLatin1String("SVC-RS"))
        return kit::ModoNFe::moSVCRS;
    return std::nullopt;
}

std::optional<kit::ModoMDFe> modoMDFePorTexto(const QString& modo)
{
    const QString texto = modo.toUpper();
    if (texto == QLatin1String("NORMAL"))
        return kit::ModoMDFe::moNormal;
    if (texto == QLatin1String("CONTINGENCIA"))
        return kit::ModoMDFe::moContingencia;
    return std::nullopt;
}

QStringList separarMotivosContingencia(const QString& motivos)
{
    QStringList resultado;
    const QStringList pedacos = motivos.split(QLatin1Char(';'));
    for (const QString& pedaco : pedacos) {
        const QString motivo = pedaco.trimmed();
        if (!motivo.isEmpty())
            resultado << motivo;
    }
    return resultado;
}
