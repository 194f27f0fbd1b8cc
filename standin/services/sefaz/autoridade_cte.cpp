#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"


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
    if (auto recusa = verificarAssinante(contexto, d.xml, QStringLiteral("infCte"), d.cnpj))
        return recusa;
    if (contexto.configuracao.validarChave) {
        const QString campo = campoDivergenteChave(
            id, id.codigo, {QLatin1StringView("nCT"), QLatin1StringView("cCT"), QLatin1StringView("do CT-e")});
        if (!campo.isEmpty())
            return Recusa{QStringLiteral("227"),
                          QStringLiteral("Rejeicao: Erro na composicao do Campo ID [chCTe:%1] (%2)").arg(d.chave, campo)};
    }
    if (auto recusa = verificarAmbienteEmitenteEModo(contexto, d))
        return recusa;
    const QDateTime emissao = QDateTime::fromString(d.dhEmi, Qt::ISODate);
    if (emissao.isValid() && emissao.secsTo(sefaz.agora()) < -kToleranciaFuturoCTeSegundos)
        return Recusa{QStringLiteral("212"),
                      QStringLiteral("Rejeicao: Data/hora de emissao do CT-e posterior a data/hora de recebimento")};
    return verificarConteudoCTe(contexto, d);
}

} // namespace interno

} // namespace standin::sefaz
