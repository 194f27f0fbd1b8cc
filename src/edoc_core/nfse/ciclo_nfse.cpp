#include "edoc_core/nfse/ciclo_nfse.h"

#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/log_retorno.h"
#include "edoc_core/reserva_documento.h"
#include "edoc_core/tx2/tx2_nfse.h"
#include "platform/core/error.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QRegularExpression>

namespace {

const QString kConsultaNFSe = QStringLiteral("/ManagerAPIWeb/nfse/consulta");
const QString kCamposNFSe = QStringLiteral(
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc");

void executarBloco(const QString& atualizacao, double id_nota, const std::function<void(db::Query&)>& vincular,
                   const QString& prefixo)
{
    try {
        db::Query q;
        q.setSqlText(QStringLiteral("BEGIN ") + atualizacao + QStringLiteral(" COMMIT; END;"));
        q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota);
        if (vincular)
            vincular(q);
        q.execSql();
    } catch (const std::exception& e) {
        throw platform::Error(prefixo + platform::messageOf(e));
    }
}

bool naoEncontrada(const QString& resposta)
{
    return resposta.contains(QLatin1String("NENHUM"), Qt::CaseInsensitive);
}

QString primeiraLinha(const QString& texto)
{
    const QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    return linhas.isEmpty() ? QString() : linhas.first();
}

QString numeroTexto(const db::Field& campo)
{
    return campo.isNull() ? QString() : QString::number(qint64(campo.asFloat()));
}

// Between `inicio` and the next ")" of a reply line ("rps(12)").
QString entre(const QString& linha, const QString& inicio)
{
    const qsizetype i = linha.indexOf(inicio, 0, Qt::CaseInsensitive);
    if (i < 0)
        return {};
    const qsizetype a = i + inicio.size();
    const qsizetype f = linha.indexOf(QLatin1Char(')'), a);
    return f < 0 ? QString() : linha.mid(a, f - a).trimmed();
}

} // namespace

void setarSituacaoNFSeProcessamento(double id_nota)
{
    manterEmProcessamento(documento::nfse(), id_nota, QStringLiteral("Data_Base"));
}

void setarSituacaoNFSeAutorizada(double id_nota, const QString& protocolo, const QString& dataAutorizacao)
{
    executarBloco(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = :PROTOCOLO, "
                                 "DATA_AUTORIZACAO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS') "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;"),
                  id_nota,
                  [&](db::Query& q) {
                      q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocolo);
                      q.paramByName(QStringLiteral("DATA")).setAsString(dataAutorizacao.trimmed());
                  },
                  QStringLiteral("Problemas ao setar a situação da NFSe para Autorizada!\r"));
}

void setarSituacaoNFSeDenegada(double id_nota)
{
    executarBloco(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;"),
                  id_nota, {}, QStringLiteral("Problemas ao setar a situação da NFSe para Denegada!\r"));
}

void setarSituacaoNFSeCancelada(double id_nota, const QString& protocoloCancelamento, const QString& dataCancelamento)
{
    executarBloco(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'C', "
                                 "NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, "
                                 "DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS') "
                                 "WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;"),
                  id_nota,
                  [&](db::Query& q) {
                      q.paramByName(QStringLiteral("PROTOCOLO")).setAsString(protocoloCancelamento);
                      q.paramByName(QStringLiteral("DATA")).setAsString(dataCancelamento.trimmed());
                  },
                  QStringLiteral("Problemas ao setar a situação da NFSe para Cancelada!\r"));
}

void setarSituacaoNFSeDigitacao(double id_nota)
{
    executarBloco(QStringLiteral("UPDATE MERVA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL;"),
                  id_nota, {}, QStringLiteral("Problemas ao setar a situação da NFSe para Digitação!\r"));
}

CicloNFSe::CicloNFSe(ClienteManagerEdoc& cliente, IExibirLog& log, Empresa empresa, ChaveManual chaveManual,
                     AposFalha aposFalha)
    : m_cliente(cliente), m_log(log), m_empresa(std::move(empresa)), m_chaveManual(std::move(chaveManual)),
      m_aposFalha(std::move(aposFalha))
{
}

QString CicloNFSe::consultar(const QString& filtro, bool visaoMaiuscula)
{
    const QString resposta = m_cliente.get(kConsultaNFSe, {{QStringLiteral("Campos"), kCamposNFSe},
                                                           {visaoMaiuscula ? QStringLiteral("Visao") : QStringLiteral("visao"),
                                                            QStringLiteral("TspdNFSe")},
                                                           {QStringLiteral("Filtro"), filtro}});
    m_cliente.validaException(resposta);
    return resposta;
}

TRetornoManager CicloNFSe::interpretarRetornoNFSe(const QString& resposta, double id) const
{
    TRetornoManager r;
    r.id_documento = id;
    r.retorno_completo = resposta;
    r.XML = resposta.split(QRegularExpression(QStringLiteral("\r?\n")));
    const QString linha = primeiraLinha(resposta);
    if (linha.trimmed().isEmpty() || naoEncontrada(linha))
        return r;
    const QStringList campos = separarCampos(linha, m_cliente.delimitador());
    const QStringList nomes = kCamposNFSe.split(QLatin1Char(','));
    auto campo = [&](const char* nome) {
        const qsizetype i = nomes.indexOf(QString::fromLatin1(nome));
        return i >= 0 && i < campos.size() ? campos.at(i).trimmed() : QString();
    };
    r.protocolo = campo("nprotocolo");
    r.descricaoRetorno = campo("motivo");
    r.situacao = campo("situacao");
    r.descricaoSituacao = r.situacao;
    r.eMailEnviado = campo("envemail");
    r.destinatariosEmail = campo("email");
    r.dataCancelamento = campo("dtCancelamento");
    r.dataAutorizacao = campo("dtAutorizacao");
    r.numero_documento = campo("nrps");
    r.serie_documento = campo("serie");
    r.protocoloCancelamento = campo("nprotcanc");

    const QString integracao = campo("idintegracao");
    bool numero = false;
    const double idServidor = integracao.toDouble(&numero);
    if (numero)
        r.id_documento = idServidor;
    const QString palavra = maiusculasAscii(r.situacao);
    if (palavra == QLatin1String("REGISTRADA") || palavra == QLatin1String("PENDENTE"))
        r.situacao = QStringLiteral("D");
    else
        r.situacao = mapearSituacaoManager(r, edoc::TipoPagina::NFSe);
    if (r.descricaoRetorno.isEmpty())
        r.descricaoRetorno = r.descricaoSituacao;
    return r;
}

void CicloNFSe::aplicarSituacaoNFSe(const TRetornoManager& r)
{
    const QString& s = r.situacao;
    if (s == QLatin1String("A")) {
        setarSituacaoNFSeAutorizada(r.id_documento, r.protocolo, r.dataAutorizacao);
    } else if (s == QLatin1String("G")) {
        setarSituacaoNFSeDenegada(r.id_documento);
    } else if (s == QLatin1String("C")) {
        setarSituacaoNFSeCancelada(r.id_documento, r.protocoloCancelamento, r.dataCancelamento);
    } else if (s == QLatin1String("P")) {
        setarSituacaoNFSeProcessamento(r.id_documento);
    } else if (s == QLatin1String("D")) {
        descartarNFSe(r.id_documento);
        setarSituacaoNFSeDigitacao(r.id_documento);
    }
}

QString CicloNFSe::buscarHandleNFSe(double id_nota, const QString& cnpj)
{
    const QString id = QString::number(qint64(id_nota));
    const QString resposta = m_cliente.get(kConsultaNFSe, {{QStringLiteral("limite"), QStringLiteral("1")},
                                                           {QStringLiteral("Campos"), QStringLiteral("handle")},
                                                           {QStringLiteral("Visao"), QStringLiteral("TspdNFSe")},
                                                           {QStringLiteral("Filtro"),
                                                            QStringLiteral("cnpj=%1 and idintegracao=%2").arg(cnpj, id)}});
    m_cliente.validaException(resposta);
    if (naoEncontrada(resposta) || resposta.trimmed().isEmpty())
        throw platform::Error(QStringLiteral("NFSe não encontrada no Manager e-Doc! CNPJ %1Código Integração: %2")
                                  .arg(cnpj, id));
    return resposta.trimmed();
}

void CicloNFSe::descartarNFSe(double id_nota)
{
    try {
        const QString handle = buscarHandleNFSe(id_nota, m_empresa.cnpj);
        const QString resposta = m_cliente.postCampos(QStringLiteral("/ManagerAPIWeb/nfse/descarta"),
                                                      {{QStringLiteral("NomeCidade"), m_empresa.cidade},
                                                       {QStringLiteral("handle"), handle}});
        m_cliente.validaException(resposta);
    } catch (const std::exception& e) {
        throw platform::Error(QStringLiteral("Problemas ao descartar NFse do Manager e-Doc! ") + platform::messageOf(e));
    }
}

void CicloNFSe::enviarLoteNFSe(db::DataSet& selecao, const QString& usuario)
{
    m_log.exibirLog(QStringLiteral("Montando lote de envio NFSe..."));
    QStringList lote = cabecalhoLoteNFSe(m_empresa.cidade);
    QList<double> reservadas;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        TNFe nfe;
        nfe.id_nota = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asInteger();
        const QString numero = numeroTexto(selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")));
        // Only a note still in typing is this send's: another desktop may have claimed it.
        if (!reservarParaEnvio(documento::nfse(), nfe.id_nota, QStringLiteral("Data_Base"))) {
            m_log.exibirLog(QStringLiteral("NFSe %1 não foi enviada: ela não está mais em digitação (outro usuário pode "
                                           "estar transmitindo-a).")
                                .arg(numero),
                            edoc::cor::falha());
            continue;
        }
        reservadas << nfe.id_nota;
        try {
            gerarNFSe(nfe, m_empresa.cidade, usuario);
        } catch (const std::exception&) {
            // Nothing went out: the notes claimed for this lot are in typing again.
            for (const double id : reservadas)
                devolverParaDigitacao(documento::nfse(), id, QStringLiteral("Data_Base"));
            throw;
        }
        lote.append(nfe.NFe);
        m_log.exibirLog(QStringLiteral("NFSe %1 adicionada ao lote.").arg(numero));
    }
    if (reservadas.isEmpty())
        return;
    m_log.exibirLog(QStringLiteral("Enviando Lote...aguardando retorno..."));
    const QString resposta = m_cliente.postDocumento(QStringLiteral("/ManagerAPIWeb/nfse/envia"), lote);
    const QStringList linhas = resposta.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& linha : linhas) {
        if (linha.trimmed().isEmpty())
            continue;
        const bool jaExiste = linha.contains(QLatin1String("EspdManNFSeJaExiste"), Qt::CaseInsensitive);
        // A line without a handle names no RPS the server kept: it is reported, and the lines after
        // it are still read (their invoices would otherwise wait in process for a resolve).
        if (!jaExiste && separarCampos(linha, m_cliente.delimitador()).first().trimmed().isEmpty()) {
            m_log.exibirLog(QStringLiteral("Retorno sem o handle da NFSe: ") + linha.trimmed(), edoc::cor::falha());
            continue;
        }
        try {
            processarLinhaEnvio(linha, selecao);
        } catch (const std::exception& e) {
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
            if (m_aposFalha)
                m_aposFalha();
        }
    }
}

void CicloNFSe::processarLinhaEnvio(const QString& linha, db::DataSet& selecao)
{
    QString consulta;
    double id = 0;
    if (linha.contains(QLatin1String("EspdManNFSeJaExiste"), Qt::CaseInsensitive)) {
        const QString rps = entre(linha, QStringLiteral("rps("));
        const QString serie = entre(linha, QStringLiteral("série("));
        consulta = consultar(QStringLiteral("cnpj=%1 and nrps=%2 and serie=%3").arg(m_empresa.cnpj, rps, serie), true);
        for (selecao.first(); !selecao.eof(); selecao.next())
            if (numeroTexto(selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO"))) == rps)
                id = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
    } else {
        const QStringList campos = separarCampos(linha, m_cliente.delimitador());
        const QString handle = campos.first().trimmed();
        m_cliente.validaException(linha);
        // The invoice the line names (its second field); else the batch's last one.
        const QString integracao = campos.value(1).trimmed();
        for (selecao.first(); !selecao.eof(); selecao.next())
            if (numeroTexto(selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL"))) == integracao)
                break;
        if (selecao.eof())
            selecao.last();
        id = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
        if (m_chaveManual)
            m_chaveManual(numeroTexto(selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO"))));
        const QString resolucao = m_cliente.postCampos(QStringLiteral("/ManagerAPIWeb/nfse/resolve"),
                                                       {{QStringLiteral("NomeCidade"), m_empresa.cidade},
                                                        {QStringLiteral("Handle"), handle}});
        m_cliente.validaException(resolucao);
        consulta = consultar(QStringLiteral("handle=") + handle, false);
    }
    const TRetornoManager r = interpretarRetornoNFSe(consulta, id);
    aplicarSituacaoNFSe(r);
    exibirRetornoDocumento(m_log, r, QStringLiteral("NFS-e"));
}

void CicloNFSe::resolverNFSe(db::DataSet& selecao)
{
    m_log.exibirLog(QStringLiteral("Resolvendo..."));
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id = selecao.fieldByName(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
        const QString numero = numeroTexto(selecao.fieldByName(QStringLiteral("NUMERO_DOCUMENTO")));
        try {
            m_log.exibirLog(QStringLiteral("NFSe ") + numero);
            m_log.exibirLog(QStringLiteral("Consultando primeira tentativa..."));
            QString resposta = consultar(QStringLiteral("idintegracao=") + QString::number(qint64(id)), false);
            if (naoEncontrada(resposta)) {
                m_log.exibirLog(QStringLiteral("  NFSe não localizada..."));
                m_log.exibirLog(QStringLiteral("Consultando segunda tentativa......"));
                resposta = consultar(QStringLiteral("cnpj=%1 and nrps=%2 and serie=%3")
                                         .arg(m_empresa.cnpj, numero,
                                              numeroTexto(selecao.fieldByName(QStringLiteral("SERIE")))),
                                     true);
            }
            if (!naoEncontrada(resposta) && !resposta.trimmed().isEmpty()) {
                m_log.exibirLog(QStringLiteral("Resolvendo NFSe..."));
                const TRetornoManager r = interpretarRetornoNFSe(resposta, id);
                aplicarSituacaoNFSe(r);
                exibirRetornoDocumento(m_log, r, QStringLiteral("NFS-e"));
            } else {
                setarSituacaoNFSeDigitacao(id);
                m_log.exibirLog(QStringLiteral("  NFSe não localizada, envie-a novamente..."));
            }
        } catch (const std::exception& e) {
            m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
            if (m_aposFalha)
                m_aposFalha();
        }
    }
    m_log.exibirLog(QString());
}

void CicloNFSe::enviarEmailNFSe(double id_nota, const QString& nomeDestinatario, const QString& numero,
                                double id_entidade)
{
    try {
        const QString assunto = QStringLiteral("Envio de Nota de Serviço Eletronica - ") + numero;
        const QString texto =
            QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") + numero;
        m_log.exibirLog(QStringLiteral("Configurando envio de email..."));
        m_log.exibirLog(QStringLiteral("Carregando parâmetros..."));
        // The addresses, with the CNPJ and city of the invoice's own company.
        db::Query q;
        q.setSqlText(QStringLiteral(
            "SELECT /*PRG#5168*/ EE.EMAIL, MERVA.SO_NUMERO(E.CGC) CNPJ, E.CIDADE "
            "FROM MERVA_NFE.NOTA_FISCAL N "
            "JOIN MERVA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "JOIN MERVA_VEN.ENTIDADE_EMAIL EE ON EE.ID_ENTIDADE = :ID_ENTIDADE AND EE.TIPO_MAIL = 'FA' "
            "WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY EE.ID_ENTIDADE_EMAIL"));
        q.paramByName(QStringLiteral("ID_ENTIDADE")).setAsFloat(id_entidade);
        q.paramByName(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(id_nota);
        q.open();
        if (q.isEmpty()) {
            m_log.exibirLog(QStringLiteral("Não existe email cadastrado para destinatário: %1, nota :%2")
                                .arg(nomeDestinatario, numero),
                            edoc::cor::falha());
            return;
        }
        for (; !q.eof(); q.next()) {
            const QString cnpj = q.fieldByName(QStringLiteral("CNPJ")).asString();
            const QString cidade = q.fieldByName(QStringLiteral("CIDADE")).asString();
            const QStringList bloco{
                QStringLiteral("EmailTomador=") + q.fieldByName(QStringLiteral("EMAIL")).asString(),
                QStringLiteral("Handle=") + buscarHandleNFSe(id_nota, cnpj),
                QStringLiteral("CNPJ=") + cnpj,
                QStringLiteral("NomeCidade=") + cidade,
                QStringLiteral("EmailCCo="),
                QStringLiteral("EmailCC="),
                QStringLiteral("Assunto=") + assunto,
                QStringLiteral("Texto=") + texto,
            };
            m_log.exibirLog(QStringLiteral("Enviando email..."));
            const QString resposta = m_cliente.postBlocoCodificado(QStringLiteral("/ManagerAPIWeb/nfse/email"), bloco);
            m_log.exibirLog(QStringLiteral("Recuperando retorno..."));
            m_cliente.validaException(resposta);
            m_log.exibirLog(QStringLiteral("%1! Nota: %2 ! Destinatário :%3").arg(textoResposta(resposta), numero, nomeDestinatario),
                            edoc::cor::sucesso());
        }
    } catch (const std::exception& e) {
        m_log.exibirLog(platform::messageOf(e), edoc::cor::falha());
    }
}
