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

QString digitos(int valor, int quantos)
{
    return QStringLiteral("%1").arg(valor, quantos, 10, QLatin1Char('0'));
}

// The first field of the note that its access key does not repeat, in the key's order; empty when
// key and fields agree.
QString campoDivergenteNFe(const Identidade& id, const QString& cNF)
{
    const DocumentoSim& d = id.documento;
    const QString& chave = d.chave;
    if (!chaveBemFormada(chave))
        return QStringLiteral("chave de acesso com formato inválido");
    if (digitoChave(chave.left(43)) != chave.right(1).toInt())
        return QStringLiteral("dígito verificador da chave");
    if (chave.left(2) != digitos(d.cUF, 2))
        return QStringLiteral("cUF difere da chave");
    if (chave.mid(2, 4) != d.dhEmi.mid(2, 2) + d.dhEmi.mid(5, 2))
        return QStringLiteral("ano e mês de dhEmi diferem da chave");
    if (chave.mid(6, 14) != d.cnpj.rightJustified(14, QLatin1Char('0')))
        return QStringLiteral("CNPJ do emitente difere da chave");
    if (chave.mid(20, 2) != digitos(d.modelo, 2))
        return QStringLiteral("modelo difere da chave");
    if (chave.mid(22, 3) != digitos(d.serie, 3))
        return QStringLiteral("série difere da chave");
    if (chave.mid(25, 9) != digitos(d.numero, 9))
        return QStringLiteral("nNF difere da chave");
    if (chave.mid(34, 1) != QString::number(d.tpEmis))
        return QStringLiteral("tpEmis difere da chave");
    if (chave.mid(35, 8) != cNF)
        return QStringLiteral("cNF difere da chave");
    if (cNF == digitos(d.numero, 8))
        return QStringLiteral("cNF igual ao número da NF-e");
    if (chave.right(1) != id.cDV)
        return QStringLiteral("cDV difere da chave");
    return {};
}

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
        const QString campo = campoDivergenteNFe(id, codigoNumerico(d.xml));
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
