#include "standin/services/sefaz/autoridade.h"

#include "standin/services/sefaz/autoridade_interna.h"
#include "standin/services/sefaz/autoridade_nfce.h"

#include <QDateTime>

namespace standin::sefaz {

using namespace interno;

namespace {

// How far the clocks of the emitter and the authority may disagree, and how old an issue may be.
constexpr qint64 kToleranciaFuturoNFeSegundos = 5 * 60;
constexpr qint64 kAtrasoMaximoNFeSegundos = 24 * 3600;

} // namespace

namespace interno {

std::optional<Recusa> verificarNFe(SefazSimulada& sefaz, const Contexto& contexto, const Identidade& id)
{
    const DocumentoSim& d = id.documento;
    if (auto recusa = verificarAssinante(contexto, d.xml, QStringLiteral("infNFe"), d.cnpj))
        return recusa;
    if (contexto.configuracao.validarChave) {
        const QString campo = campoDivergenteChave(
            id, id.codigo, {QLatin1StringView("nNF"), QLatin1StringView("cNF"), QLatin1StringView("da NF-e")});
        if (!campo.isEmpty())
            return Recusa{QStringLiteral("227"),
                          QStringLiteral("Rejeicao: Erro na composicao do Campo ID [chNFe:%1] (%2)").arg(d.chave, campo)};
    }
    if (auto recusa = verificarAmbienteEmitenteEModo(contexto, d))
        return recusa;
    const QDateTime emissao = QDateTime::fromString(d.dhEmi, Qt::ISODate);
    const qint64 atraso = emissao.secsTo(sefaz.agora());
    if (atraso < -kToleranciaFuturoNFeSegundos)
        return Recusa{QStringLiteral("703"),
                      QStringLiteral("Rejeicao: Data-Hora de Emissao posterior ao horario de recebimento")};
    if (atraso > kAtrasoMaximoNFeSegundos)
        return Recusa{QStringLiteral("228"), QStringLiteral("Rejeicao: Data de Emissao muito atrasada")};
    if (auto recusa = verificarConteudoNFe(contexto, d))
        return recusa;
    return verificarQrCodeNFCe(contexto, id);
}

} // namespace interno

} // namespace standin::sefaz
