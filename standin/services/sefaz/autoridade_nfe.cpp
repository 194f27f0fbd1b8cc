#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"

#include "platform/kit/nfe_xml.h"

#include <QDomDocument>

namespace standin::sefaz {

using namespace interno;

namespace {

// How far the clocks of the emitter and the authority may disagree, and how old an issue may be.
constexpr qint64 kToleranciaFuturoNFeSegundos = 5 * 60;
constexpr qint64 kAtrasoMaximoNFeSegundos = 24 * 3600;

QString codigoNumerico(const QString& xml)
{
    QDomDocument documento;
    if (!documento.setContent(xml))
        return {};
    return documento.documentElement()
        .firstChildElement(QStringLiteral("infNFe"))
        .firstChildElement(QStringLiteral("ide"))
        .firstChildElement(QStringLiteral("cNF"))
        .text();
}

} // namespace

namespace interno {

std::optional<Recusa> verificarLoteNFe(const QString& lote)
{
    const QList<kit::FalhaEsquema> falhas = kit::nfe::validarLoteNFe(lote);
    if (falhas.isEmpty())
        return std::nullopt;
    return Recusa{QStringLiteral("225"),
                  QStringLiteral("Rejeicao: Falha no Schema XML do lote de NFe [%1]").arg(falhas.first().texto())};
}

std::optional<Recusa> verificarNFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id)
{
    const DocumentoSim& d = id.documento;
    if (contexto.configuracao.validarChave) {
        const QString campo = campoDivergenteChave(
            id, codigoNumerico(d.xml), {QLatin1StringView("nNF"), QLatin1StringView("cNF"), QLatin1StringView("da NF-e")});
        if (!campo.isEmpty())
            return Recusa{QStringLiteral("227"),
                          QStringLiteral("Rejeicao: Erro na composicao do Campo ID [chNFe:%1] (%2)").arg(d.chave, campo)};
    }
    const QDateTime emissao = QDateTime::fromString(d.dhEmi, Qt::ISODate);
    const qint64 atraso = emissao.secsTo(sefaz.agora());
    if (atraso < -kToleranciaFuturoNFeSegundos)
        return Recusa{QStringLiteral("703"),
                      QStringLiteral("Rejeicao: Data-Hora de Emissao posterior ao horario de recebimento")};
    if (atraso > kAtrasoMaximoNFeSegundos)
        return Recusa{QStringLiteral("228"), QStringLiteral("Rejeicao: Data de Emissao muito atrasada")};
    return std::nullopt;
}

} // namespace interno

} // namespace standin::sefaz
