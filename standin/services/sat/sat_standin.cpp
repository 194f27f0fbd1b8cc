#include "standin/services/sat/sat_standin.h"

#include "platform/kit/identificacao.h"
#include "platform/net/form_encoding.h"
#include "standin/services/manager_edoc/manager_edoc_documentos.h"
#include "standin/services/sat/sat_validacao.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace standin {

namespace {

RespostaHttp excecaoSat(const QString& tipo, const QString& mensagem)
{
    return RespostaHttp::texto(QStringLiteral("EXCEPTION|%1|%2").arg(tipo, mensagem));
}

// The decoded lines of an encoded block (the whole body one URL-encoded text).
QStringList linhasBloco(const QByteArray& corpo)
{
    return net::formDecode(corpo).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

QString valorLinha(const QStringList& linhas, const QString& nome)
{
    for (const QString& linha : linhas) {
        const qsizetype i = linha.indexOf(QLatin1Char('='));
        if (i > 0 && linha.left(i).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(i + 1).trimmed();
    }
    return {};
}

} // namespace

struct SatStandin::Estado
{
    mutable QMutex mutex;
    QString cnpj, grupo, usuario, senha;
    QList<CupomSat> cupons;
    std::optional<std::pair<QString, QString>> recusaEnvio;
    std::optional<std::pair<QString, QString>> recusaCancelamento;
    int proximoNumero = 1;
    int proximoProtocolo = 1;
    QString numeroSerie = QStringLiteral("900000001"); // the SAT equipment's, nine digits

    bool autenticado(const RequisicaoGravada& r) const
    {
        QByteArray cookie = r.cabecalho("Cookie").trimmed();
        if (!cookie.startsWith("ManagerAPIWeb="))
            return false;
        cookie = cookie.mid(14);
        if (cookie.endsWith(';'))
            cookie.chop(1);
        QHash<QString, QString> v;
        for (const QByteArray& par : cookie.split('&')) {
            const qsizetype i = par.indexOf('=');
            if (i > 0)
                v.insert(QString::fromLatin1(par.left(i)).toLower(), QUrl::fromPercentEncoding(par.mid(i + 1)));
        }
        return v.value(QStringLiteral("cnpj")) == cnpj && v.value(QStringLiteral("grupo")) == grupo &&
               v.value(QStringLiteral("usuario")) == usuario && v.value(QStringLiteral("senha")) == senha;
    }

    CupomSat* localizar(const QString& campo, const QString& valor)
    {
        for (CupomSat& c : cupons)
            if ((campo == QLatin1String("id") ? c.idIntegracao : c.chave) == valor)
                return &c;
        return nullptr;
    }

    QString protocolo() { return QStringLiteral("%1").arg(proximoProtocolo++, 6, 10, QLatin1Char('0')); }

    // The CF-e's access key: the state (the SAT serves São Paulo, 35), year and month, the
    // emitter's CNPJ, model 59, the equipment's serial number, the coupon's number, a random code
    // and the check digit (module 11, as every fiscal key).
    QString chaveCFe(const QString& cnpj, const QDate& emissao, int numero) const
    {
        const QString chave43 = QStringLiteral("35") + emissao.toString(QStringLiteral("yyMM")) + cnpj +
                                QStringLiteral("59") + numeroSerie +
                                QStringLiteral("%1").arg(numero % 1000000, 6, 10, QLatin1Char('0')) +
                                QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10,
                                                         QLatin1Char('0'));
        return chave43 + QString::number(kit::digitoChave(chave43));
    }

    RespostaHttp tratar(const RequisicaoGravada& r)
    {
        QMutexLocker lock(&mutex);
        const QString caminho = r.caminho();
        if (caminho.startsWith(QLatin1String("/files/"), Qt::CaseInsensitive)) {
            DocumentoManager d;
            d.tipo = QStringLiteral("nfce");
            d.chave = caminho.mid(7).section(QLatin1Char('.'), 0, 0);
            return RespostaHttp::binario(manager::pdfDocumento(d), "application/pdf");
        }
        if (!autenticado(r))
            return excecaoSat(QStringLiteral("EspdManAutenticacaoException"),
                              QStringLiteral("Usuário, senha, grupo ou CNPJ não confere"));
        const QString operacao = caminho.section(QLatin1Char('/'), -1).toLower();
        if (operacao == QLatin1String("envia") && r.metodo == "POST")
            return envia(r);
        if (operacao == QLatin1String("consultaoffline"))
            return consulta(r);
        if (operacao == QLatin1String("cancela") && r.metodo == "POST")
            return cancela(r);
        if (operacao == QLatin1String("imprime"))
            return imprime(r);
        return RespostaHttp::texto(QStringLiteral("Caminho desconhecido: %1").arg(caminho), 404);
    }

    RespostaHttp envia(const RequisicaoGravada& r)
    {
        const QStringList linhas = linhasBloco(r.corpo);
        const QString id = valorLinha(linhas, QStringLiteral("IdIntegracao"));
        if (id.isEmpty() || !linhas.contains(QStringLiteral("SALVAR")))
            return excecaoSat(QStringLiteral("EspdManTx2Exception"), QStringLiteral("Arquivo TX2 incompleto"));
        const QString protocolo = this->protocolo();
        if (recusaEnvio) {
            const auto [status, descricao] = *recusaEnvio;
            recusaEnvio.reset();
            return RespostaHttp::texto(QStringLiteral("%1||%2|%3").arg(protocolo, status, descricao));
        }
        // A sale the SAT finds wrong is not issued and takes no number.
        if (const auto recusa = validarVendaSat(linhas))
            return RespostaHttp::texto(QStringLiteral("%1||06010|Erro de validação do conteúdo: rejeição %2 - %3")
                                           .arg(protocolo, recusa->codigo, recusa->motivo));
        CupomSat* c = localizar(QStringLiteral("id"), id);
        if (!c) {
            cupons.append(CupomSat());
            c = &cupons.last();
            c->idIntegracao = id;
        }
        c->numero = QString::number(proximoNumero++);
        const QDateTime agora = QDateTime::currentDateTime();
        c->chave = chaveCFe(valorLinha(linhas, QStringLiteral("CNPJ_C02")), agora.date(), c->numero.toInt());
        c->status = QStringLiteral("06000");
        c->dataEmissao = agora.toString(QStringLiteral("yyyy-MM-dd"));
        c->horaEmissao = agora.toString(QStringLiteral("HH:mm:ss"));
        c->tx2 = linhas.join(QStringLiteral("\r\n"));
        return RespostaHttp::texto(QStringLiteral("%1|%2|06000|Emitido com sucesso").arg(protocolo, c->chave));
    }

    RespostaHttp consulta(const RequisicaoGravada& r)
    {
        const QString filtro = r.valorConsulta(QStringLiteral("filtro"));
        const QString id = filtro.section(QLatin1Char('='), 1);
        const CupomSat* c = localizar(QStringLiteral("id"), id.trimmed());
        if (!c)
            return RespostaHttp::texto(QStringLiteral("Nenhum registro foi encontrado"));
        const QString descricao = c->status == QLatin1String("07000") ? QStringLiteral("Cancelado com sucesso")
                                                                      : QStringLiteral("Emitido com sucesso");
        return RespostaHttp::texto(QStringLiteral("%1|x|%2|x|%3|%4|%5|x|x|%6")
                                       .arg(c->chave, c->status, c->dataEmissao, c->horaEmissao, c->numero, descricao));
    }

    RespostaHttp cancela(const RequisicaoGravada& r)
    {
        const QString chave = valorLinha(linhasBloco(r.corpo), QStringLiteral("chavenota"));
        const QString protocolo = this->protocolo();
        if (recusaCancelamento) {
            const auto [status, descricao] = *recusaCancelamento;
            recusaCancelamento.reset();
            return RespostaHttp::texto(QStringLiteral("%1|%2|%3").arg(protocolo, status, descricao));
        }
        CupomSat* c = localizar(QStringLiteral("chave"), chave);
        if (!c)
            return RespostaHttp::texto(QStringLiteral("%1|07007|Cupom nao encontrado").arg(protocolo));
        if (c->status != QLatin1String("06000"))
            return RespostaHttp::texto(QStringLiteral("%1|07007|Cupom ja cancelado").arg(protocolo));
        c->status = QStringLiteral("07000");
        return RespostaHttp::texto(QStringLiteral("%1|07000|Cancelado com sucesso").arg(protocolo));
    }

    RespostaHttp imprime(const RequisicaoGravada& r)
    {
        const QString chave = r.valorConsulta(QStringLiteral("ChaveNota"));
        if (!localizar(QStringLiteral("chave"), chave))
            return excecaoSat(QStringLiteral("EspdManNFCeHandleNotFoundException"),
                              QStringLiteral("Cupom não encontrado no SAT"));
        if (r.valorConsulta(QStringLiteral("Url")) == QLatin1String("1"))
            return RespostaHttp::texto(QStringLiteral("%1/files/%2.pdf").arg(r.urlBase, chave));
        return RespostaHttp::texto(QStringLiteral("OK|Impressão enviada"));
    }
};

SatStandin::SatStandin() : m_estado(std::make_shared<Estado>())
{
    std::shared_ptr<Estado> estado = m_estado;
    m_http = std::make_unique<ServidorHttpGravado>(QStringLiteral("SAT"),
                                                   [estado](const RequisicaoGravada& r) { return estado->tratar(r); });
}

SatStandin::~SatStandin()
{
    m_http->parar();
}

quint16 SatStandin::iniciar(quint16 porta)
{
    return m_http->iniciar(porta);
}

void SatStandin::parar()
{
    m_http->parar();
}

quint16 SatStandin::porta() const
{
    return m_http->porta();
}

ServidorHttpGravado& SatStandin::http()
{
    return *m_http;
}

void SatStandin::definirConta(const QString& cnpj, const QString& grupo, const QString& usuario, const QString& senha)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->cnpj = cnpj;
    m_estado->grupo = grupo;
    m_estado->usuario = usuario;
    m_estado->senha = senha;
}

void SatStandin::recusarProximoEnvio(const QString& status, const QString& descricao)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->recusaEnvio = std::make_pair(status, descricao);
}

void SatStandin::recusarProximoCancelamento(const QString& status, const QString& descricao)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->recusaCancelamento = std::make_pair(status, descricao);
}

void SatStandin::adicionarCupom(const CupomSat& cupom)
{
    QMutexLocker lock(&m_estado->mutex);
    m_estado->cupons.append(cupom);
}

std::optional<CupomSat> SatStandin::cupom(const QString& idIntegracao) const
{
    QMutexLocker lock(&m_estado->mutex);
    for (const CupomSat& c : m_estado->cupons)
        if (c.idIntegracao == idIntegracao)
            return c;
    return std::nullopt;
}

void SatStandin::limpar()
{
    {
        QMutexLocker lock(&m_estado->mutex);
        m_estado->cupons.clear();
        m_estado->recusaEnvio.reset();
        m_estado->recusaCancelamento.reset();
    }
    m_http->limparRoteiros();
    m_http->limparRequisicoes();
}

} // namespace standin
