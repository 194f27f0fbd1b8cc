#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"

#include "platform/kit/assinatura.h"
#include "platform/kit/cte_xml.h"

namespace standin::sefaz {

using namespace interno;

namespace {

// How far the clocks of the emitter and the authority may disagree.
constexpr qint64 kToleranciaFuturoCTeSegundos = 5 * 60;

} // namespace

namespace interno {

std::optional<Recusa> verificarCTe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id)
{
    const DocumentoSim& d = id.documento;
    const QList<kit::FalhaEsquema> falhas = kit::cte::validarCTe(d.xml);
    if (!falhas.isEmpty())
        return Recusa{QStringLiteral("215"),
                      motivo(QStringLiteral("Rejeicao: Falha no schema XML do CT-e [%1]").arg(falhas.first().texto()))};
    if (contexto.configuracao.validarAssinatura && !verificarAssinaturas(d.xml, QStringLiteral("infCte")).isEmpty())
        return Recusa{QStringLiteral("297"), QStringLiteral("Rejeicao: Assinatura difere do calculado")};
    if (contexto.configuracao.validarChave && chaveBemFormada(d.chave) && d.chave.mid(34, 1) != QString::number(d.tpEmis))
        return Recusa{QStringLiteral("227"), QStringLiteral("Rejeicao: Erro na composicao do Campo ID [chCTe:%1] "
                                                            "(tpEmis difere da chave)")
                                                 .arg(d.chave)};
    const QDateTime emissao = QDateTime::fromString(d.dhEmi, Qt::ISODate);
    if (emissao.isValid() && emissao.secsTo(sefaz.agora()) < -kToleranciaFuturoCTeSegundos)
        return Recusa{QStringLiteral("212"),
                      QStringLiteral("Rejeicao: Data/hora de emissao do CT-e posterior a data/hora de recebimento")};
    return std::nullopt;
}

std::optional<Recusa> verificarEventoCTe(const QString& evento)
{
    QList<kit::FalhaEsquema> falhas = kit::validarEsquema(evento, kit::esquema::kEventoCTe);
    if (falhas.isEmpty() && evento.contains(QLatin1String("<evCancCTe")))
        falhas = kit::validarParte(evento, QStringLiteral("evCancCTe"), kit::esquema::kEvCancCTe);
    if (falhas.isEmpty())
        return std::nullopt;
    return Recusa{QStringLiteral("215"),
                  motivo(QStringLiteral("Rejeicao: Falha no schema XML do evento [%1]").arg(falhas.first().texto()))};
}

} // namespace interno

} // namespace standin::sefaz
