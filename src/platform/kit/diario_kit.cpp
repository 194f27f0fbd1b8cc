#include "platform/kit/diario_kit.h"

namespace kit {

namespace {
DiarioKit* diarioEmUso = nullptr;
} // namespace

QString nomeTipo(TipoDocumento tipo)
{
    switch (tipo) {
    case TipoDocumento::NFe:
        return QStringLiteral("NF-e");
    case TipoDocumento::CTe:
        return QStringLiteral("CT-e");
    case TipoDocumento::MDFe:
        return QStringLiteral("MDF-e");
    }
    return {};
}

DiarioKit& DiarioKit::atual()
{
    static DiarioKit processo;
    return diarioEmUso ? *diarioEmUso : processo;
}

QStringList DiarioKit::tx2Recebidos(TipoDocumento tipo) const
{
    QStringList recebidos;
    for (const Chamada& chamada : m_diario)
        if (chamada.componente == tipo &&
            (chamada.operacao == QLatin1String("ConverterTx2ParaXml") ||
             chamada.operacao == QLatin1String("GerarXMLporTX2") ||
             chamada.operacao == QLatin1String("ConverterLoteParaXml")) &&
            !chamada.argumentos.isEmpty())
            recebidos.append(chamada.argumentos.first());
    return recebidos;
}

void DiarioKit::falharEmail(const QString& endereco, const QString& mensagem)
{
    m_falhasEmail.insert(endereco.trimmed().toLower(), mensagem);
}

void DiarioKit::falharImpressao(const QString& impressora, const QString& mensagem)
{
    m_falhasImpressao.insert(impressora, mensagem);
}

void DiarioKit::falharTrocaModo(TipoDocumento tipo, const QString& mensagem)
{
    m_falhasTrocaModo.insert(int(tipo), mensagem);
}

DiarioEmUso::DiarioEmUso(DiarioKit& diario) : m_anterior(diarioEmUso)
{
    diarioEmUso = &diario;
}

DiarioEmUso::~DiarioEmUso()
{
    diarioEmUso = m_anterior;
}

} // namespace kit
