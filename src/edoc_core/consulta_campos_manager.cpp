/*
 * Reads a consult line by column name instead of fixed position. The requested names and the
 * line's values are walked in step, and a lookup turns each name into a pointer to the record's
 * member. The key's parts and the status letter are derived afterwards from the filled record, so
 * the two stages cannot be swapped.
 */
#include "edoc_core/consulta_campos_manager.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "platform/core/error.h"

namespace {

// The pointer leads into r and is good only while r lives. Names are compared trimmed and in lower
// case, so " dtCancelamento" finds dataCancelamento; null tells the caller to drop the value.
QString* membro(TRetornoManager& r, const QString& nome)
{
    const QString n = nome.trimmed().toLower();
    if (n == QLatin1String("nprotenvio"))
        return &r.protocolo;
    if (n == QLatin1String("chave"))
        return &r.chaveAcesso;
    if (n == QLatin1String("cstat"))
        return &r.codigoRetorno;
    if (n == QLatin1String("motivo") || n == QLatin1String("xmotivo"))
        return &r.descricaoRetorno;
    if (n == QLatin1String("situacao"))
        return &r.situacao;
    if (n == QLatin1String("envemail"))
        return &r.eMailEnviado;
    if (n == QLatin1String("email") || n == QLatin1String("emailtomador"))
        return &r.destinatariosEmail;
    if (n == QLatin1String("dtcancelamento"))
        return &r.dataCancelamento;
    if (n == QLatin1String("dtautorizacao"))
        return &r.dataAutorizacao;
    if (n == QLatin1String("nmdf") || n == QLatin1String("nnf") || n == QLatin1String("numero") ||
        n == QLatin1String("nct"))
        return &r.numero_documento;
    if (n == QLatin1String("serie"))
        return &r.serie_documento;
    if (n == QLatin1String("nprotcanc"))
        return &r.protocoloCancelamento;
    if (n == QLatin1String("dtencerramento"))
        return &r.dataEncerramento;
    if (n == QLatin1String("nprotenc"))
        return &r.protocoloEncerramento;
    return nullptr;
}

} // namespace

void lerRetornoPorCampos(const QString& linha, const QString& campos, const QString& delimitador,
                         TRetornoManager& r, double id, edoc::TipoPagina pagina)
{
    r = TRetornoManager();
    r.id_documento = id;
    try {
        if (linha.trimmed().isEmpty())
            return;
        if (delimitador.isEmpty() || !linha.contains(delimitador))
            throw platform::Error(QStringLiteral("A resposta do Manager eDoc não tem campos separados por \"%1\": %2")
                                      .arg(delimitador, linha.left(120)));
        const QStringList nomes = campos.split(QLatin1Char(','));
        const QStringList valores = separarCampos(linha, delimitador);
        // Stops at the shorter list, so a short line leaves the later members empty. With three
        // names and the values 1, K, a and b, the third member gets a and b joined again by the
        // delimiter.
        for (int i = 0; i < nomes.size() && i < valores.size(); ++i) {
            // The last field named takes the rest of the line, as a value may hold the delimiter.
            const QString valor = i == nomes.size() - 1 ? valores.mid(i).join(delimitador) : valores.at(i);
            if (QString* destino = membro(r, nomes.at(i)))
                *destino = valor;
        }
        r.digitoChaveAcesso = r.chaveAcesso.right(1);
        r.formaEmissao = r.chaveAcesso.mid(34, 1);
        r.modeloDocumento = r.chaveAcesso.mid(20, 2);
        r.EPEC = r.modeloDocumento == QLatin1String("55") &&
                 (linha.contains(QLatin1String(" EPEC ")) || r.formaEmissao == QLatin1String("4"));
        // Reads situacao, descricaoRetorno and EPEC, so it has to come after all three are filled.
        // A request without situacao gives an empty status unless the reason alone leads to P.
        r.situacao = mapearSituacaoManager(r, pagina);
        if (!r.situacao.isEmpty())
            r.descricaoSituacao = pagina == edoc::TipoPagina::NFSe
                                      ? r.situacao
                                      : ClienteManagerEdoc::buscarDescricaoSituacao(r.situacao);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! "
                                             "Verifique! \r") +
                              platform::messageOf(e));
    }
}
